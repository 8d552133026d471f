/* IDEA block cipher (encryption direction only) and the 64-bit cipher feedback mode of the
   encrypted-subject library. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { VK_IDEA_SUBKEYS = 52 };

/* Expands a 128-bit key (first byte = high byte of the first key word) into the 52 encryption
 * subkeys. */
void vk_idea_expand(const uint8_t key[16], uint16_t ek[VK_IDEA_SUBKEYS]);

/* Encrypts one 64-bit block (four big-endian 16-bit words); in and out may be the same buffer. */
void vk_idea_encrypt(const uint16_t ek[VK_IDEA_SUBKEYS], const uint8_t in[8], uint8_t out[8]);

/* Cipher feedback state: the register, its copy from before the last block encryption, the subkeys
   and how many register bytes are still unused. Wipe it with vk_cfb_wipe after use. */
typedef struct {
  uint8_t reg[8];
  uint8_t prev[8];
  uint16_t ek[VK_IDEA_SUBKEYS];
  unsigned fresh;
} vk_cfb;

/* A fresh context: zero register, no fresh bytes, subkeys from key. */
void vk_cfb_init(vk_cfb* ctx, const uint8_t key[16]);
/* Encrypt / decrypt len bytes in place, continuing where the last call stopped. */
void vk_cfb_encrypt(vk_cfb* ctx, uint8_t* buf, size_t len);
void vk_cfb_decrypt(vk_cfb* ctx, uint8_t* buf, size_t len);
/* Decrypts the second and third 8-byte blocks of a 24-byte run, in place, from a fresh context
   (the first block is left encrypted). In feedback decryption a block needs only the cipher block
   before it, so both block encryptions are independent and run side by side; the first block, which
   would need the encryption of the zero register, is skipped by callers that never look at it. */
void vk_cfb_decrypt_last2(vk_cfb* ctx, uint8_t buf[24]);
/* Overwrites the whole context with zeros (not optimised away). */
void vk_cfb_wipe(vk_cfb* ctx);

#ifdef __cplusplus
}
#endif
