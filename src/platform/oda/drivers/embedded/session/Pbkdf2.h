// PBKDF2 with HMAC-SHA-256, as the user catalog hashes passwords. The same keys as Qt's
// QPasswordDigestor, without its cost of hashing the padded key twice more for every round.
#pragma once
#include <QByteArray>

namespace oda::embedded {

// How the SHA-256 blocks are computed: plain C++ everywhere, or the CPU's SHA extensions.
enum class Sha256Engine { Portable, ShaExtensions };

// The fastest engine this CPU runs.
Sha256Engine BestSha256Engine();

// The derived key of keyLength bytes; an empty array for a cost below 1 or a length below 1.
// Every engine gives the same key; one the CPU lacks falls back to the portable one.
QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int cost, int keyLength);
QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int cost, int keyLength,
                        Sha256Engine engine);

} // namespace oda::embedded
