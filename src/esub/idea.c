/* IDEA (Lai and Massey) and cipher feedback over it, as PGP 2.6 used them.
   Only encryption is needed: feedback mode decrypts by encrypting the register. */
#define _DEFAULT_SOURCE
#include "idea.h"

#include <string.h>

/* Multiplication modulo 65537, the word 0 standing for 65536. When the 32-bit product is 0 one
   factor was 65536 (= -1), so the result is 1 - a - b; otherwise the low half minus the high half,
   corrected by one when that borrows. */
static inline uint16_t mul(uint32_t a, uint32_t b) {
  uint32_t p = a * b;
  if (p) {
    uint32_t lo = p & 0xffffu, hi = p >> 16;
    return (uint16_t)(lo - hi + (lo < hi));
  }
  return (uint16_t)(1u - a - b);
}

void vk_idea_expand(const uint8_t key[16], uint16_t ek[VK_IDEA_SUBKEYS]) {
  /* The key as a 128-bit number hi:lo; each group of eight subkeys is its eight 16-bit words, most
     significant first, and the number is rotated left by 25 bits between groups. */
  uint64_t hi = 0, lo = 0;
  for (int i = 0; i < 8; i++) {
    hi = (hi << 8) | key[i];
    lo = (lo << 8) | key[8 + i];
  }
  uint16_t* k = ek;
  for (int group = 0; group < 7; group++, k += 8) {
    k[0] = (uint16_t)(hi >> 48);
    k[1] = (uint16_t)(hi >> 32);
    k[2] = (uint16_t)(hi >> 16);
    k[3] = (uint16_t)hi;
    if (group == 6) break; /* 52 = 6 * 8 + 4 */
    k[4] = (uint16_t)(lo >> 48);
    k[5] = (uint16_t)(lo >> 32);
    k[6] = (uint16_t)(lo >> 16);
    k[7] = (uint16_t)lo;
    uint64_t h = (hi << 25) | (lo >> 39);
    lo = (lo << 25) | (hi >> 39);
    hi = h;
  }
}

/* One round on the words x1..x4 with the six subkeys at k. The two middle words swap places. */
#define IDEA_ROUND(x1, x2, x3, x4, k)                        \
  do {                                                       \
    x1 = mul(x1, (k)[0]);                                    \
    x2 = (uint16_t)(x2 + (k)[1]);                            \
    x3 = (uint16_t)(x3 + (k)[2]);                            \
    x4 = mul(x4, (k)[3]);                                    \
    uint16_t t0_ = mul((uint16_t)(x1 ^ x3), (k)[4]);         \
    uint16_t t1_ = mul((uint16_t)(t0_ + (x2 ^ x4)), (k)[5]); \
    t0_ = (uint16_t)(t0_ + t1_);                             \
    x1 ^= t1_;                                               \
    x4 ^= t0_;                                               \
    uint16_t s_ = (uint16_t)(x2 ^ t0_);                      \
    x2 = (uint16_t)(x3 ^ t1_);                               \
    x3 = s_;                                                 \
  } while (0)

static inline uint16_t load16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }

static inline void store16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)(v >> 8);
  p[1] = (uint8_t)v;
}

/* Output transformation; it undoes the last round's swap. */
static inline void finish(const uint16_t* k, uint16_t x1, uint16_t x2, uint16_t x3, uint16_t x4,
                          uint8_t out[8]) {
  store16(out, mul(x1, k[0]));
  store16(out + 2, (uint16_t)(x3 + k[1]));
  store16(out + 4, (uint16_t)(x2 + k[2]));
  store16(out + 6, mul(x4, k[3]));
}

void vk_idea_encrypt(const uint16_t ek[VK_IDEA_SUBKEYS], const uint8_t in[8], uint8_t out[8]) {
  uint16_t x1 = load16(in), x2 = load16(in + 2), x3 = load16(in + 4), x4 = load16(in + 6);
  const uint16_t* k = ek;
  for (int r = 0; r < 8; r++, k += 6) IDEA_ROUND(x1, x2, x3, x4, k);
  finish(k, x1, x2, x3, x4, out);
}

/* Two independent blocks in one pass: the rounds are long chains of dependent multiplications, so
   interleaving two of them keeps the processor busy while each waits. */
static void idea_encrypt2(const uint16_t ek[VK_IDEA_SUBKEYS], const uint8_t in1[8], uint8_t out1[8],
                          const uint8_t in2[8], uint8_t out2[8]) {
  uint16_t x1 = load16(in1), x2 = load16(in1 + 2), x3 = load16(in1 + 4), x4 = load16(in1 + 6);
  uint16_t y1 = load16(in2), y2 = load16(in2 + 2), y3 = load16(in2 + 4), y4 = load16(in2 + 6);
  const uint16_t* k = ek;
  for (int r = 0; r < 8; r++, k += 6) {
    IDEA_ROUND(x1, x2, x3, x4, k);
    IDEA_ROUND(y1, y2, y3, y4, k);
  }
  finish(k, x1, x2, x3, x4, out1);
  finish(k, y1, y2, y3, y4, out2);
}

void vk_cfb_init(vk_cfb* ctx, const uint8_t key[16]) {
  memset(ctx->reg, 0, sizeof ctx->reg);
  memset(ctx->prev, 0, sizeof ctx->prev);
  ctx->fresh = 0;
  vk_idea_expand(key, ctx->ek);
}

/* Refills the register when it is used up: keep the old one, encrypt it in place. */
static inline void refill(vk_cfb* ctx) {
  if (ctx->fresh == 0) {
    memcpy(ctx->prev, ctx->reg, 8);
    vk_idea_encrypt(ctx->ek, ctx->reg, ctx->reg);
    ctx->fresh = 8;
  }
}

void vk_cfb_encrypt(vk_cfb* ctx, uint8_t* buf, size_t len) {
  for (size_t i = 0; i < len; i++) {
    refill(ctx);
    uint8_t* r = &ctx->reg[8 - ctx->fresh--];
    buf[i] ^= *r;
    *r = buf[i];
  }
}

void vk_cfb_decrypt(vk_cfb* ctx, uint8_t* buf, size_t len) {
  for (size_t i = 0; i < len; i++) {
    refill(ctx);
    uint8_t* r = &ctx->reg[8 - ctx->fresh--];
    uint8_t c = buf[i];
    buf[i] = (uint8_t)(c ^ *r);
    *r = c;
  }
}

void vk_cfb_decrypt_last2(vk_cfb* ctx, uint8_t buf[24]) {
  uint8_t k2[8], k3[8];
  idea_encrypt2(ctx->ek, buf, k2, buf + 8, k3);
  memcpy(ctx->prev, buf + 8, 8);
  memcpy(ctx->reg, buf + 16, 8);
  ctx->fresh = 0;
  for (int i = 0; i < 8; i++) {
    buf[8 + i] ^= k2[i];
    buf[16 + i] ^= k3[i];
  }
  explicit_bzero(k2, sizeof k2);
  explicit_bzero(k3, sizeof k3);
}

void vk_cfb_wipe(vk_cfb* ctx) { explicit_bzero(ctx, sizeof *ctx); }
