/* The encrypted-subject library VESKOR32: its four exports.
   Texts are zero-terminated byte strings; output buffers belong to the caller and are not
   size-checked (a token needs 49 bytes, a digest 33, the version 6). A null text counts as an empty
   one. */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VESKOR32_EXPORT __attribute__((visibility("default")))

/* Makes a token: 48 lower-case hexadecimal digits and a zero into out. -1 (out untouched) when the
   subject or the key is empty or no random bytes could be had; else 0. */
VESKOR32_EXPORT int32_t ksEncryptSubject(const char* subject, const char* key, char* out);

/* 0 when esub is a token of subject under key; -1 when subject or key is empty or esub is not
   48 characters long; otherwise 1 or -1. */
VESKOR32_EXPORT int32_t ksTestSubject(const char* esub, const char* subject, const char* key);

/* The MD5 digest of text as 32 lower-case hexadecimal digits and a zero; 0. */
VESKOR32_EXPORT int32_t ksMD5Hash(const char* text, char* out);

/* Copies the version text "1.0.0" and its zero into out; 0. */
VESKOR32_EXPORT int32_t ksEsub32DLLVersion(char* out);

/* The signatures, for callers that bind the exports by name. */
typedef int32_t (*ksEncryptSubjectFn)(const char*, const char*, char*);
typedef int32_t (*ksTestSubjectFn)(const char*, const char*, const char*);
typedef int32_t (*ksMD5HashFn)(const char*, char*);
typedef int32_t (*ksEsub32DLLVersionFn)(char*);

#ifdef __cplusplus
}
#endif
