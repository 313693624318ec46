// A TIMESTAMP value as the server holds it: the wall date and time, up to nine fractional
// digits and, for TIMESTAMP WITH TIME ZONE, the zone's offset. A QDateTime keeps milliseconds
// only, so TIMESTAMP values travel through the layer in this type (DATE stays a QDateTime).
#pragma once
#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QTime>

namespace oda {

class TOraTimeStamp
{
public:
    TOraTimeStamp() = default;
    // secsOfDay 0..86399, nanos 0..999999999; offsetSecs only counts with hasZone.
    TOraTimeStamp(QDate date, int secsOfDay, int nanos, bool hasZone = false, int offsetSecs = 0);
    // The QDateTime's milliseconds; a zone when it carries a fixed offset or UTC.
    static TOraTimeStamp FromDateTime(const QDateTime &dt);

    bool IsValid() const { return m_date.isValid(); }
    QDate Date() const { return m_date; }
    // The time to the second.
    QTime Time() const { return QTime::fromMSecsSinceStartOfDay(m_secs * 1000); }
    int SecsOfDay() const { return m_secs; }
    int Nanos() const { return m_nanos; }
    bool HasZone() const { return m_hasZone; }
    int OffsetSecs() const { return m_offset; }
    // Milliseconds truncated; a fixed offset when the value has a zone, else local time.
    QDateTime ToDateTime() const;
    // The same instant with its zone dropped or set (the wall time is kept).
    TOraTimeStamp WithoutZone() const { return TOraTimeStamp(m_date, m_secs, m_nanos); }

    // The fraction as 'digits' digits (0..9, rounded down), no dot.
    QString FractionText(int digits) const;
    // " +HH:MM" for a value with a zone, empty otherwise.
    QString ZoneText() const;
    // "yyyy-MM-dd HH:mm:ss[.fffffffff][ +HH:MM]": the fraction with 'digits' digits (-1: as
    // many as the value needs, none for a whole second). A year before 1 carries a minus sign.
    QString IsoText(int digits = -1) const;
    // The digits the fraction needs (0, 3, 6 or 9 as the value has sub-units, or exact).
    int FractionDigits() const;
    // The Oracle literal that reads back as this value: TO_TIMESTAMP('<IsoText(9)>', '<mask>'), or
    // TO_TIMESTAMP_TZ with the zone when withZone and the value has one; a year before 1 signed.
    QString OracleLiteral(bool withZone) const;
    // The date and time through a Qt date-time format (no fraction), then the fraction and zone.
    QString Format(const QString &dateTimeFormat, int digits) const;

    // Reads "yyyy-MM-dd[ T]HH:mm[:ss[.f...]][ zone]" or "dd.MM.yyyy[ HH:mm[:ss[.f...]]][ zone]";
    // a zone is "+HH:MM", "-HH:MM", "UTC", "GMT" or "Z". False for anything else.
    static bool Parse(QStringView text, TOraTimeStamp &out);
    // The same over ASCII bytes (a driver's buffer), without a string made for it.
    static bool Parse(const char *text, int len, TOraTimeStamp &out);

    // Instants compare (a value without a zone as a wall time), then nanoseconds.
    int Compare(const TOraTimeStamp &other) const;
    bool operator==(const TOraTimeStamp &o) const
    {
        return m_date == o.m_date && m_secs == o.m_secs && m_nanos == o.m_nanos && m_hasZone == o.m_hasZone
            && (!m_hasZone || m_offset == o.m_offset);
    }
    bool operator!=(const TOraTimeStamp &o) const { return !(*this == o); }

private:
    QDate m_date;
    int m_secs = 0;
    int m_nanos = 0;
    int m_offset = 0;
    bool m_hasZone = false;
};

class TOraField;
// The fractional digits a TIMESTAMP field's column declares (0 for other fields).
int FractionPrecision(const TOraField &field);

// True when v holds a TOraTimeStamp.
bool IsTimeStamp(const QVariant &v);
// A TIMESTAMP or DATE value (or a date text) as a TOraTimeStamp; invalid for anything else.
TOraTimeStamp TimeStampOf(const QVariant &v);

} // namespace oda

Q_DECLARE_METATYPE(oda::TOraTimeStamp)
