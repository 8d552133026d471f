/* The exports of the encrypted-subject library.
   A token is the IDEA-CFB encryption, under MD5(key), of 8 random bytes followed by MD5(subject),
   in hexadecimal. Everything lives on the caller's stack; the cipher context and the key digest are
   wiped before each call returns. Nothing but libc is used. */
#define _DEFAULT_SOURCE
#include "veskor32.h"

#include <errno.h>
#include <string.h>
#include <sys/random.h>

#include "idea.h"
#include "md5.h"

enum { TOKEN_BYTES = 24, TOKEN_DIGITS = 2 * TOKEN_BYTES, DIGEST_BYTES = 16, SALT_BYTES = 8 };

static const char kVersion[] = "1.0.0";
static const char kHexDigits[] = "0123456789abcdef";

static int is_empty(const char* s) { return s == NULL || *s == '\0'; }

static void digest_text(const char* text, uint8_t digest[DIGEST_BYTES]) {
  vk_md5(text, text ? strlen(text) : 0, digest);
}

/* Lower-case hexadecimal form of n bytes, followed by a zero. */
static void to_hex(const uint8_t* bytes, size_t n, char* out) {
  for (size_t i = 0; i < n; i++) {
    out[2 * i] = kHexDigits[bytes[i] >> 4];
    out[2 * i + 1] = kHexDigits[bytes[i] & 15];
  }
  out[2 * n] = '\0';
}

/* The value of each hexadecimal digit of either case, and which bytes are such digits. */
static const int8_t kDigitValue[256] = {
    ['0'] = 0,  ['1'] = 1,  ['2'] = 2,  ['3'] = 3,  ['4'] = 4,  ['5'] = 5,  ['6'] = 6,  ['7'] = 7,
    ['8'] = 8,  ['9'] = 9,  ['a'] = 10, ['b'] = 11, ['c'] = 12, ['d'] = 13, ['e'] = 14, ['f'] = 15,
    ['A'] = 10, ['B'] = 11, ['C'] = 12, ['D'] = 13, ['E'] = 14, ['F'] = 15};
static const uint8_t kIsDigit[256] = {
    ['0'] = 1, ['1'] = 1, ['2'] = 1, ['3'] = 1, ['4'] = 1, ['5'] = 1, ['6'] = 1, ['7'] = 1,
    ['8'] = 1, ['9'] = 1, ['a'] = 1, ['b'] = 1, ['c'] = 1, ['d'] = 1, ['e'] = 1, ['f'] = 1,
    ['A'] = 1, ['B'] = 1, ['C'] = 1, ['D'] = 1, ['E'] = 1, ['F'] = 1};

/* One pair of token digits, read the lenient way tokens have always been read: as "0x" + pair
   through a base-16 text-to-number conversion. Either case is accepted; a pair that does not start
   with a digit gives 0, and one whose second character is not a digit gives the first digit's
   value. */
static uint8_t pair_value(const char* p) {
  unsigned char c0 = (unsigned char)p[0], c1 = (unsigned char)p[1];
  if (!kIsDigit[c0]) return 0;
  if (!kIsDigit[c1]) return (uint8_t)kDigitValue[c0];
  return (uint8_t)(kDigitValue[c0] << 4 | kDigitValue[c1]);
}

/* The 8 random bytes come from the system's random source: a clock-seeded generator would repeat
   tokens made in the same millisecond and make their first bytes guessable. */
static int random_salt(uint8_t salt[SALT_BYTES]) {
  size_t got = 0;
  while (got < SALT_BYTES) {
    ssize_t n = getrandom(salt + got, SALT_BYTES - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    got += (size_t)n;
  }
  return 0;
}

int32_t ksEncryptSubject(const char* subject, const char* key, char* out) {
  if (is_empty(subject) || is_empty(key) || out == NULL) return -1;
  uint8_t block[TOKEN_BYTES];
  if (random_salt(block) != 0) return -1;

  uint8_t cipher_key[DIGEST_BYTES];
  vk_md5_pair(key, strlen(key), cipher_key, subject, strlen(subject), block + SALT_BYTES);

  vk_cfb ctx;
  vk_cfb_init(&ctx, cipher_key);
  vk_cfb_encrypt(&ctx, block, TOKEN_BYTES);
  vk_cfb_wipe(&ctx);
  explicit_bzero(cipher_key, sizeof cipher_key);

  to_hex(block, TOKEN_BYTES, out);
  return 0;
}

int32_t ksTestSubject(const char* esub, const char* subject, const char* key) {
  if (is_empty(subject) || is_empty(key) || esub == NULL || strlen(esub) != TOKEN_DIGITS) return -1;

  uint8_t cipher_key[DIGEST_BYTES], subject_digest[DIGEST_BYTES];
  vk_md5_pair(key, strlen(key), cipher_key, subject, strlen(subject), subject_digest);

  uint8_t block[TOKEN_BYTES];
  for (int i = 0; i < TOKEN_BYTES; i++) block[i] = pair_value(esub + 2 * i);

  /* Only the digest part (the last two blocks) is compared, so the random first block is left as
   * is. */
  vk_cfb ctx;
  vk_cfb_init(&ctx, cipher_key);
  vk_cfb_decrypt_last2(&ctx, block);
  vk_cfb_wipe(&ctx);
  explicit_bzero(cipher_key, sizeof cipher_key);

  /* The result is the sign of the first difference between the two digests' hexadecimal forms.
     Lower-case digits sort as the nibbles they stand for, so that is the sign of the first
     differing byte of the digests themselves, which is what is compared. */
  int result = 0;
  for (int i = 0; i < DIGEST_BYTES && result == 0; i++) {
    uint8_t want = subject_digest[i], got = block[SALT_BYTES + i];
    if (want != got) result = want < got ? -1 : 1;
  }
  explicit_bzero(block, sizeof block);
  return result;
}

int32_t ksMD5Hash(const char* text, char* out) {
  if (out == NULL) return -1;
  uint8_t digest[DIGEST_BYTES];
  digest_text(text, digest);
  to_hex(digest, DIGEST_BYTES, out);
  return 0;
}

int32_t ksEsub32DLLVersion(char* out) {
  if (out == NULL) return -1;
  memcpy(out, kVersion, sizeof kVersion);
  return 0;
}
