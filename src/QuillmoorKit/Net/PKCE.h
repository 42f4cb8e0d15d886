#pragma once

#include <QString>

// The random values of one authorization-code sign-in and its S256 code challenge (RFC 7636).
namespace quillmoor::PKCE {

// `bytes` bytes from the system's cryptographic generator, as base64url without padding: 43
// characters for 32 bytes (the code verifier), 22 for 16 (the state), none for 0 or fewer.
QString randomURLSafe(qsizetype bytes);

// The S256 challenge of `verifier`: base64url without padding of the SHA-256 of its UTF-8 bytes.
QString challenge(const QString& verifier);

} // namespace quillmoor::PKCE
