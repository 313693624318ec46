// PBKDF2 with HMAC-SHA-256, as the user catalog hashes passwords. The same keys as Qt's
// QPasswordDigestor, without its cost of hashing the padded key twice more for every round.
#pragma once
#include <QByteArray>

namespace oda::embedded {

// The derived key of keyLength bytes; an empty array for a cost below 1 or a length below 1.
QByteArray Pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int cost, int keyLength);

} // namespace oda::embedded
