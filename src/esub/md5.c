/* MD5 message digest (RFC 1321), one-shot over a byte run.
   Written for speed on short texts: the compression function is fully unrolled, whole blocks are
   read straight from the caller's bytes, and only the padded tail goes through a stack buffer.
   Two digests can be taken side by side: each MD5 step waits on the one before, so running two
   independent messages interleaved lets the processor overlap them and nearly halves the time. */
#define _DEFAULT_SOURCE
#include "md5.h"

#include <string.h>

/* Picks bits by x: from y where x is 1, from z where it is 0. With x=1100, y=1010, z=0110:
   y^z=1100, masked by x it stays 1100, and xor z gives 1010. */
#define F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
/* The same choice with z as the selector: x where z is 1, y where it is 0. */
#define G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define H(x, y, z) ((x) ^ (y) ^ (z))
#define I(x, y, z) ((y) ^ ((x) | ~(z)))
/* Leaves b + rotl(a + f(b,c,d) + w + t, s) in a. The arguments are evaluated several times, so
   pass plain variables. They must be uint32_t: the sums rely on wrapping at 2^32 and the right
   shift on filling with zeros. s has to stay within 1 to 31, since a shift by 32 is undefined. A
   sum of 0x80000001 rotated by 7 gives 0x80 | 0x40 = 0xC0. */
#define STEP(f, a, b, c, d, w, t, s)          \
  do {                                        \
    (a) += f((b), (c), (d)) + (w) + (t);      \
    (a) = ((a) << (s)) | ((a) >> (32 - (s))); \
    (a) += (b);                               \
  } while (0)

/* The start state of every digest. The entry points copy it into a local array, because the block
   functions update their state in place. */
static const uint32_t kInit[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

/* Copies instead of casting the pointer, since a block may begin at any address in the caller's
   text, where a direct uint32_t read could be misaligned. */
static void load_block(uint32_t x[16], const uint8_t* p) {
  memcpy(x, p, 64);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  /* MD5 words are little-endian: bytes 01 02 03 04 mean 0x04030201, but a big-endian machine has
     just loaded 0x01020304. */
  for (int i = 0; i < 16; i++) x[i] = __builtin_bswap32(x[i]);
#endif
}

/* Folds the 64 bytes at p into st. Blocks of one message must be passed in order, because the
   state left by one is the input of the next. */
static void md5_block(uint32_t st[4], const uint8_t* p) {
  uint32_t x[16];
  load_block(x, p);
  /* The steps run on copies, as the old state is needed again for the additions at the end. */
  uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
  /* round 1 */
  STEP(F, a, b, c, d, x[0], 0xd76aa478u, 7);
  /* The values stay where they are and the roles rotate instead: this step rewrites d, the next c,
     then b, and after four the pattern starts again at a. Each step reads the result of the one
     before as its second operand, so lines can't be reordered. */
  STEP(F, d, a, b, c, x[1], 0xe8c7b756u, 12);
  STEP(F, c, d, a, b, x[2], 0x242070dbu, 17);
  STEP(F, b, c, d, a, x[3], 0xc1bdceeeu, 22);
  STEP(F, a, b, c, d, x[4], 0xf57c0fafu, 7);
  STEP(F, d, a, b, c, x[5], 0x4787c62au, 12);
  STEP(F, c, d, a, b, x[6], 0xa8304613u, 17);
  STEP(F, b, c, d, a, x[7], 0xfd469501u, 22);
  STEP(F, a, b, c, d, x[8], 0x698098d8u, 7);
  STEP(F, d, a, b, c, x[9], 0x8b44f7afu, 12);
  STEP(F, c, d, a, b, x[10], 0xffff5bb1u, 17);
  STEP(F, b, c, d, a, x[11], 0x895cd7beu, 22);
  STEP(F, a, b, c, d, x[12], 0x6b901122u, 7);
  STEP(F, d, a, b, c, x[13], 0xfd987193u, 12);
  STEP(F, c, d, a, b, x[14], 0xa679438eu, 17);
  STEP(F, b, c, d, a, x[15], 0x49b40821u, 22);
  /* round 2 */
  STEP(G, a, b, c, d, x[1], 0xf61e2562u, 5);
  /* Round 2 takes the words 5 apart, modulo 16, starting at 1: 1, 6, 11, then 16 which is 0. */
  STEP(G, d, a, b, c, x[6], 0xc040b340u, 9);
  STEP(G, c, d, a, b, x[11], 0x265e5a51u, 14);
  STEP(G, b, c, d, a, x[0], 0xe9b6c7aau, 20);
  STEP(G, a, b, c, d, x[5], 0xd62f105du, 5);
  STEP(G, d, a, b, c, x[10], 0x02441453u, 9);
  STEP(G, c, d, a, b, x[15], 0xd8a1e681u, 14);
  STEP(G, b, c, d, a, x[4], 0xe7d3fbc8u, 20);
  STEP(G, a, b, c, d, x[9], 0x21e1cde6u, 5);
  STEP(G, d, a, b, c, x[14], 0xc33707d6u, 9);
  STEP(G, c, d, a, b, x[3], 0xf4d50d87u, 14);
  STEP(G, b, c, d, a, x[8], 0x455a14edu, 20);
  STEP(G, a, b, c, d, x[13], 0xa9e3e905u, 5);
  STEP(G, d, a, b, c, x[2], 0xfcefa3f8u, 9);
  STEP(G, c, d, a, b, x[7], 0x676f02d9u, 14);
  STEP(G, b, c, d, a, x[12], 0x8d2a4c8au, 20);
  /* round 3 */
  STEP(H, a, b, c, d, x[5], 0xfffa3942u, 4);
  /* Round 3 goes 3 apart from 5: 5, 8, 11, 14, then 17 which is 1. */
  STEP(H, d, a, b, c, x[8], 0x8771f681u, 11);
  STEP(H, c, d, a, b, x[11], 0x6d9d6122u, 16);
  STEP(H, b, c, d, a, x[14], 0xfde5380cu, 23);
  STEP(H, a, b, c, d, x[1], 0xa4beea44u, 4);
  STEP(H, d, a, b, c, x[4], 0x4bdecfa9u, 11);
  STEP(H, c, d, a, b, x[7], 0xf6bb4b60u, 16);
  STEP(H, b, c, d, a, x[10], 0xbebfbc70u, 23);
  STEP(H, a, b, c, d, x[13], 0x289b7ec6u, 4);
  STEP(H, d, a, b, c, x[0], 0xeaa127fau, 11);
  STEP(H, c, d, a, b, x[3], 0xd4ef3085u, 16);
  STEP(H, b, c, d, a, x[6], 0x04881d05u, 23);
  STEP(H, a, b, c, d, x[9], 0xd9d4d039u, 4);
  STEP(H, d, a, b, c, x[12], 0xe6db99e5u, 11);
  STEP(H, c, d, a, b, x[15], 0x1fa27cf8u, 16);
  STEP(H, b, c, d, a, x[2], 0xc4ac5665u, 23);
  /* round 4 */
  STEP(I, a, b, c, d, x[0], 0xf4292244u, 6);
  /* Round 4 goes 7 apart from 0: 0, 7, 14, then 21 which is 5. */
  STEP(I, d, a, b, c, x[7], 0x432aff97u, 10);
  STEP(I, c, d, a, b, x[14], 0xab9423a7u, 15);
  STEP(I, b, c, d, a, x[5], 0xfc93a039u, 21);
  STEP(I, a, b, c, d, x[12], 0x655b59c3u, 6);
  STEP(I, d, a, b, c, x[3], 0x8f0ccc92u, 10);
  STEP(I, c, d, a, b, x[10], 0xffeff47du, 15);
  STEP(I, b, c, d, a, x[1], 0x85845dd1u, 21);
  STEP(I, a, b, c, d, x[8], 0x6fa87e4fu, 6);
  STEP(I, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
  STEP(I, c, d, a, b, x[6], 0xa3014314u, 15);
  STEP(I, b, c, d, a, x[13], 0x4e0811a1u, 21);
  STEP(I, a, b, c, d, x[4], 0xf7537e82u, 6);
  STEP(I, d, a, b, c, x[11], 0xbd3af235u, 10);
  STEP(I, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
  STEP(I, b, c, d, a, x[9], 0xeb86d391u, 21);
  /* Adding the old state makes the compression one-way; without it the steps could be run
     backwards from the result. */
  st[0] += a;
  st[1] += b;
  st[2] += c;
  st[3] += d;
}

/* Gives the same result as md5_block(st, p) followed by md5_block(st2, p2). st and st2 must be
   different arrays, because both are loaded before either is updated; p and p2 are only read and
   may be equal. A long message in a pair can pass through both functions, so their step tables
   must agree exactly. */
static void md5_block2(uint32_t st[4], const uint8_t* p, uint32_t st2[4], const uint8_t* p2) {
  uint32_t x[16], y[16];
  load_block(x, p);
  load_block(y, p2);
  uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
  uint32_t a2 = st2[0], b2 = st2[1], c2 = st2[2], d2 = st2[3];
  /* round 1 */
  STEP(F, a, b, c, d, x[0], 0xd76aa478u, 7);
  /* Each second line repeats the word index, constant and shift of the line above on the other
     message's variables. Nothing crosses between the two sets, which is what lets them overlap. */
  STEP(F, a2, b2, c2, d2, y[0], 0xd76aa478u, 7);
  STEP(F, d, a, b, c, x[1], 0xe8c7b756u, 12);
  STEP(F, d2, a2, b2, c2, y[1], 0xe8c7b756u, 12);
  STEP(F, c, d, a, b, x[2], 0x242070dbu, 17);
  STEP(F, c2, d2, a2, b2, y[2], 0x242070dbu, 17);
  STEP(F, b, c, d, a, x[3], 0xc1bdceeeu, 22);
  STEP(F, b2, c2, d2, a2, y[3], 0xc1bdceeeu, 22);
  STEP(F, a, b, c, d, x[4], 0xf57c0fafu, 7);
  STEP(F, a2, b2, c2, d2, y[4], 0xf57c0fafu, 7);
  STEP(F, d, a, b, c, x[5], 0x4787c62au, 12);
  STEP(F, d2, a2, b2, c2, y[5], 0x4787c62au, 12);
  STEP(F, c, d, a, b, x[6], 0xa8304613u, 17);
  STEP(F, c2, d2, a2, b2, y[6], 0xa8304613u, 17);
  STEP(F, b, c, d, a, x[7], 0xfd469501u, 22);
  STEP(F, b2, c2, d2, a2, y[7], 0xfd469501u, 22);
  STEP(F, a, b, c, d, x[8], 0x698098d8u, 7);
  STEP(F, a2, b2, c2, d2, y[8], 0x698098d8u, 7);
  STEP(F, d, a, b, c, x[9], 0x8b44f7afu, 12);
  STEP(F, d2, a2, b2, c2, y[9], 0x8b44f7afu, 12);
  STEP(F, c, d, a, b, x[10], 0xffff5bb1u, 17);
  STEP(F, c2, d2, a2, b2, y[10], 0xffff5bb1u, 17);
  STEP(F, b, c, d, a, x[11], 0x895cd7beu, 22);
  STEP(F, b2, c2, d2, a2, y[11], 0x895cd7beu, 22);
  STEP(F, a, b, c, d, x[12], 0x6b901122u, 7);
  STEP(F, a2, b2, c2, d2, y[12], 0x6b901122u, 7);
  STEP(F, d, a, b, c, x[13], 0xfd987193u, 12);
  STEP(F, d2, a2, b2, c2, y[13], 0xfd987193u, 12);
  STEP(F, c, d, a, b, x[14], 0xa679438eu, 17);
  STEP(F, c2, d2, a2, b2, y[14], 0xa679438eu, 17);
  STEP(F, b, c, d, a, x[15], 0x49b40821u, 22);
  STEP(F, b2, c2, d2, a2, y[15], 0x49b40821u, 22);
  /* round 2 */
  STEP(G, a, b, c, d, x[1], 0xf61e2562u, 5);
  STEP(G, a2, b2, c2, d2, y[1], 0xf61e2562u, 5);
  STEP(G, d, a, b, c, x[6], 0xc040b340u, 9);
  STEP(G, d2, a2, b2, c2, y[6], 0xc040b340u, 9);
  STEP(G, c, d, a, b, x[11], 0x265e5a51u, 14);
  STEP(G, c2, d2, a2, b2, y[11], 0x265e5a51u, 14);
  STEP(G, b, c, d, a, x[0], 0xe9b6c7aau, 20);
  STEP(G, b2, c2, d2, a2, y[0], 0xe9b6c7aau, 20);
  STEP(G, a, b, c, d, x[5], 0xd62f105du, 5);
  STEP(G, a2, b2, c2, d2, y[5], 0xd62f105du, 5);
  STEP(G, d, a, b, c, x[10], 0x02441453u, 9);
  STEP(G, d2, a2, b2, c2, y[10], 0x02441453u, 9);
  STEP(G, c, d, a, b, x[15], 0xd8a1e681u, 14);
  STEP(G, c2, d2, a2, b2, y[15], 0xd8a1e681u, 14);
  STEP(G, b, c, d, a, x[4], 0xe7d3fbc8u, 20);
  STEP(G, b2, c2, d2, a2, y[4], 0xe7d3fbc8u, 20);
  STEP(G, a, b, c, d, x[9], 0x21e1cde6u, 5);
  STEP(G, a2, b2, c2, d2, y[9], 0x21e1cde6u, 5);
  STEP(G, d, a, b, c, x[14], 0xc33707d6u, 9);
  STEP(G, d2, a2, b2, c2, y[14], 0xc33707d6u, 9);
  STEP(G, c, d, a, b, x[3], 0xf4d50d87u, 14);
  STEP(G, c2, d2, a2, b2, y[3], 0xf4d50d87u, 14);
  STEP(G, b, c, d, a, x[8], 0x455a14edu, 20);
  STEP(G, b2, c2, d2, a2, y[8], 0x455a14edu, 20);
  STEP(G, a, b, c, d, x[13], 0xa9e3e905u, 5);
  STEP(G, a2, b2, c2, d2, y[13], 0xa9e3e905u, 5);
  STEP(G, d, a, b, c, x[2], 0xfcefa3f8u, 9);
  STEP(G, d2, a2, b2, c2, y[2], 0xfcefa3f8u, 9);
  STEP(G, c, d, a, b, x[7], 0x676f02d9u, 14);
  STEP(G, c2, d2, a2, b2, y[7], 0x676f02d9u, 14);
  STEP(G, b, c, d, a, x[12], 0x8d2a4c8au, 20);
  STEP(G, b2, c2, d2, a2, y[12], 0x8d2a4c8au, 20);
  /* round 3 */
  STEP(H, a, b, c, d, x[5], 0xfffa3942u, 4);
  STEP(H, a2, b2, c2, d2, y[5], 0xfffa3942u, 4);
  STEP(H, d, a, b, c, x[8], 0x8771f681u, 11);
  STEP(H, d2, a2, b2, c2, y[8], 0x8771f681u, 11);
  STEP(H, c, d, a, b, x[11], 0x6d9d6122u, 16);
  STEP(H, c2, d2, a2, b2, y[11], 0x6d9d6122u, 16);
  STEP(H, b, c, d, a, x[14], 0xfde5380cu, 23);
  STEP(H, b2, c2, d2, a2, y[14], 0xfde5380cu, 23);
  STEP(H, a, b, c, d, x[1], 0xa4beea44u, 4);
  STEP(H, a2, b2, c2, d2, y[1], 0xa4beea44u, 4);
  STEP(H, d, a, b, c, x[4], 0x4bdecfa9u, 11);
  STEP(H, d2, a2, b2, c2, y[4], 0x4bdecfa9u, 11);
  STEP(H, c, d, a, b, x[7], 0xf6bb4b60u, 16);
  STEP(H, c2, d2, a2, b2, y[7], 0xf6bb4b60u, 16);
  STEP(H, b, c, d, a, x[10], 0xbebfbc70u, 23);
  STEP(H, b2, c2, d2, a2, y[10], 0xbebfbc70u, 23);
  STEP(H, a, b, c, d, x[13], 0x289b7ec6u, 4);
  STEP(H, a2, b2, c2, d2, y[13], 0x289b7ec6u, 4);
  STEP(H, d, a, b, c, x[0], 0xeaa127fau, 11);
  STEP(H, d2, a2, b2, c2, y[0], 0xeaa127fau, 11);
  STEP(H, c, d, a, b, x[3], 0xd4ef3085u, 16);
  STEP(H, c2, d2, a2, b2, y[3], 0xd4ef3085u, 16);
  STEP(H, b, c, d, a, x[6], 0x04881d05u, 23);
  STEP(H, b2, c2, d2, a2, y[6], 0x04881d05u, 23);
  STEP(H, a, b, c, d, x[9], 0xd9d4d039u, 4);
  STEP(H, a2, b2, c2, d2, y[9], 0xd9d4d039u, 4);
  STEP(H, d, a, b, c, x[12], 0xe6db99e5u, 11);
  STEP(H, d2, a2, b2, c2, y[12], 0xe6db99e5u, 11);
  STEP(H, c, d, a, b, x[15], 0x1fa27cf8u, 16);
  STEP(H, c2, d2, a2, b2, y[15], 0x1fa27cf8u, 16);
  STEP(H, b, c, d, a, x[2], 0xc4ac5665u, 23);
  STEP(H, b2, c2, d2, a2, y[2], 0xc4ac5665u, 23);
  /* round 4 */
  STEP(I, a, b, c, d, x[0], 0xf4292244u, 6);
  STEP(I, a2, b2, c2, d2, y[0], 0xf4292244u, 6);
  STEP(I, d, a, b, c, x[7], 0x432aff97u, 10);
  STEP(I, d2, a2, b2, c2, y[7], 0x432aff97u, 10);
  STEP(I, c, d, a, b, x[14], 0xab9423a7u, 15);
  STEP(I, c2, d2, a2, b2, y[14], 0xab9423a7u, 15);
  STEP(I, b, c, d, a, x[5], 0xfc93a039u, 21);
  STEP(I, b2, c2, d2, a2, y[5], 0xfc93a039u, 21);
  STEP(I, a, b, c, d, x[12], 0x655b59c3u, 6);
  STEP(I, a2, b2, c2, d2, y[12], 0x655b59c3u, 6);
  STEP(I, d, a, b, c, x[3], 0x8f0ccc92u, 10);
  STEP(I, d2, a2, b2, c2, y[3], 0x8f0ccc92u, 10);
  STEP(I, c, d, a, b, x[10], 0xffeff47du, 15);
  STEP(I, c2, d2, a2, b2, y[10], 0xffeff47du, 15);
  STEP(I, b, c, d, a, x[1], 0x85845dd1u, 21);
  STEP(I, b2, c2, d2, a2, y[1], 0x85845dd1u, 21);
  STEP(I, a, b, c, d, x[8], 0x6fa87e4fu, 6);
  STEP(I, a2, b2, c2, d2, y[8], 0x6fa87e4fu, 6);
  STEP(I, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
  STEP(I, d2, a2, b2, c2, y[15], 0xfe2ce6e0u, 10);
  STEP(I, c, d, a, b, x[6], 0xa3014314u, 15);
  STEP(I, c2, d2, a2, b2, y[6], 0xa3014314u, 15);
  STEP(I, b, c, d, a, x[13], 0x4e0811a1u, 21);
  STEP(I, b2, c2, d2, a2, y[13], 0x4e0811a1u, 21);
  STEP(I, a, b, c, d, x[4], 0xf7537e82u, 6);
  STEP(I, a2, b2, c2, d2, y[4], 0xf7537e82u, 6);
  STEP(I, d, a, b, c, x[11], 0xbd3af235u, 10);
  STEP(I, d2, a2, b2, c2, y[11], 0xbd3af235u, 10);
  STEP(I, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
  STEP(I, c2, d2, a2, b2, y[2], 0x2ad7d2bbu, 15);
  STEP(I, b, c, d, a, x[9], 0xeb86d391u, 21);
  STEP(I, b2, c2, d2, a2, y[9], 0xeb86d391u, 21);
  st[0] += a;
  st[1] += b;
  st[2] += c;
  st[3] += d;
  st2[0] += a2;
  st2[1] += b2;
  st2[2] += c2;
  st2[3] += d2;
}

/* A message as a run of 64-byte blocks: the whole blocks of the data, then one or two padded tail
   blocks (the rest, the 0x80 marker, zeros, and the bit length little-endian in the last 8 bytes).
 */
typedef struct {
  /* Borrowed, not copied: the caller's bytes must stay unchanged until the last block is hashed. */
  const uint8_t* data;
  size_t whole; /* whole blocks read from data */
  size_t count; /* all blocks, tail included */
  /* Two blocks are the worst case: 63 left-over bytes, the marker and the 8 length bytes make 72.
     With a one-block tail the second half is never set or read. */
  uint8_t tail[128];
} message;

/* Lays out the padding once, so that the hashing loops see nothing but equal 64-byte blocks. */
static void message_init(message* m, const void* data, size_t len) {
  m->data = (const uint8_t*)data;
  m->whole = len / 64;
  /* The marker and the length need 9 bytes, so one block is enough up to n = 55; at n = 56 the
     length moves into a second block. */
  size_t n = len % 64, tl = n < 56 ? 64 : 128;
  /* At least 1, even for an empty message, which is hashed as one block of padding. */
  m->count = m->whole + tl / 64;
  /* With no left-over bytes the data pointer isn't touched, so a null pointer with length 0 is
     fine. */
  if (n) memcpy(m->tail, m->data + 64 * m->whole, n);
  m->tail[n] = 0x80;
  /* The count can't go below zero: n = 55 with a 64-byte tail gives 0, n = 56 with 128 gives 63. */
  memset(m->tail + n + 1, 0, tl - n - 1 - 8);
  /* Widened before the shift, so a 32-bit size_t doesn't lose its top three bits. A length of 3
     gives 24 bits, stored as 18 00 00 00 00 00 00 00. */
  uint64_t bits = (uint64_t)len << 3;
  for (int i = 0; i < 8; i++) m->tail[tl - 8 + i] = (uint8_t)(bits >> (8 * i));
}

/* i must be below count. With 120 bytes, whole is 1 and count is 3: block 0 lies in the data,
   block 1 at tail and block 2 at tail + 64. */
static const uint8_t* message_block(const message* m, size_t i) {
  return i < m->whole ? m->data + 64 * i : m->tail + 64 * (i - m->whole);
}

/* Ends the use of m: its tail is zeroed, so message_block would no longer give the right padding. */
static void message_finish(message* m, const uint32_t st[4], uint8_t digest[16]) {
  /* The tail may hold the end of a passphrase. */
  explicit_bzero(m->tail, sizeof m->tail);
  /* Low byte first, whatever the machine's byte order: a state word 0x67452301 is written as 01 23
     45 67. */
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) digest[4 * i + j] = (uint8_t)(st[i] >> (8 * j));
}

/* The digest is written after the last block has been read, so it may overlap the data. */
void vk_md5(const void* data, size_t len, uint8_t digest[16]) {
  message m;
  message_init(&m, data, len);
  uint32_t st[4] = {kInit[0], kInit[1], kInit[2], kInit[3]};
  for (size_t i = 0; i < m.count; i++) md5_block(st, message_block(&m, i));
  message_finish(&m, st, digest);
}

/* The lengths may differ. With 20 and 100 bytes the messages have 1 and 2 blocks: the first blocks
   are hashed together, then the second message's last block goes through md5_block alone. */
void vk_md5_pair(const void* data1, size_t len1, uint8_t digest1[16], const void* data2,
                 size_t len2, uint8_t digest2[16]) {
  message m1, m2;
  message_init(&m1, data1, len1);
  message_init(&m2, data2, len2);
  uint32_t st1[4] = {kInit[0], kInit[1], kInit[2], kInit[3]};
  uint32_t st2[4] = {kInit[0], kInit[1], kInit[2], kInit[3]};
  size_t i = 0;
  for (; i < m1.count && i < m2.count; i++)
    md5_block2(st1, message_block(&m1, i), st2, message_block(&m2, i));
  /* i now equals the smaller block count, so at most one of these two loops does any work. */
  for (size_t j = i; j < m1.count; j++) md5_block(st1, message_block(&m1, j));
  for (size_t j = i; j < m2.count; j++) md5_block(st2, message_block(&m2, j));
  message_finish(&m1, st1, digest1);
  message_finish(&m2, st2, digest2);
}
