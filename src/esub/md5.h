/* MD5 (RFC 1321) for the encrypted-subject library. */
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The digest of len bytes, in the RFC's byte order. */
void vk_md5(const void* data, size_t len, uint8_t digest[16]);

/* Two digests at once (same results as two vk_md5 calls, in about the time of one for short texts).
 */
void vk_md5_pair(const void* data1, size_t len1, uint8_t digest1[16], const void* data2,
                 size_t len2, uint8_t digest2[16]);

#ifdef __cplusplus
}
#endif
