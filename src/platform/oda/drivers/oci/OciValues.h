// Value formats at the OCI boundary: Oracle's NUMBER format (OCINumber, SQLT_VNU: a length byte,
// an exponent byte and base-100 digits) and the 7-byte DATE format (SQLT_DAT), in both
// directions, so that NUMBER stays exact and no date travels as NLS-dependent text.
#pragma once
#include "platform/oda/drivers/oci/OciApi.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace oda::oci {

constexpr int kNumberSize = 22; // length byte + exponent + up to 20 digit bytes

// Decimal text of a NUMBER ("-12.5", "0", "100"); "~" and "-~" for the infinities.
QString DecodeNumber(const ub1 *number);
// The value as the layer carries it: qlonglong for integers that fit, double while a double holds
// every digit, the decimal text beyond that.
QVariant NumberVariant(const ub1 *number);
// NumberVariant's common cases without a QVariant: an integer of up to 18 digits, or a double of up
// to 14 digits and a small power of ten; Other for every other number, which NumberVariant takes.
enum class NumberKind { Other, Integer, Double };
NumberKind NumberScalar(const ub1 *number, qlonglong &integer, double &real);
// Encodes decimal text ("1.5", "-3e10"); false when the text is not a number or out of range.
bool EncodeNumber(const QString &text, ub1 *number);
bool EncodeNumber(const char *text, qsizetype length, ub1 *number);
void EncodeNumber(qlonglong value, ub1 *number);
// A double by its shortest exact decimal text; false for NaN and infinities beyond NUMBER's range.
bool EncodeNumber(double value, ub1 *number);

// SQLT_DAT: century+100, year+100, month, day, hour+1, minute+1, second+1.
QDateTime DecodeDate(const ub1 *date);
void EncodeDate(const QDateTime &value, ub1 *date);

} // namespace oda::oci
