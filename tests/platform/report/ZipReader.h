// Reads the members of a zip archive (an XLSX workbook) in process with zlib, and the cells of
// the first worksheet of a workbook, so that tests can check what an export wrote.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QXmlStreamReader>
#include <QtEndian>
#include <zlib.h>

namespace ziptest {

// Zip numbers are little-endian and can start at odd offsets, so the value is loaded from its
// bytes instead of through a cast pointer. The caller must keep at + 4 within the array. The TIFF
// check of the export tests reads its header the same way.
inline quint32 rd32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
inline quint16 rd16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Member name -> content; empty when the archive cannot be read.
inline QHash<QString, QByteArray> ReadZip(const QString &path)
{
    QHash<QString, QByteArray> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray z = f.readAll();
    qsizetype eocd = -1;
    // The end record takes 22 bytes plus a comment of up to 65,535, so the search walks back from
    // the last offset where it can start. A file under 22 bytes skips the loop and leaves eocd at
    // -1.
    for (qsizetype i = z.size() - 22; i >= 0 && i >= z.size() - 22 - 65535; --i)
        if (rd32(z, i) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd < 0)
        return out;
    const int entries = rd16(z, eocd + 10);
    qsizetype cd = rd32(z, eocd + 16);
    for (int e = 0; e < entries && cd + 46 <= z.size() && rd32(z, cd) == 0x02014b50; ++e) {
        const int method = rd16(z, cd + 10);
        const quint32 csize = rd32(z, cd + 20), usize = rd32(z, cd + 24);
        const int nlen = rd16(z, cd + 28), xlen = rd16(z, cd + 30), clen = rd16(z, cd + 32);
        const quint32 local = rd32(z, cd + 42);
        const QString name = QString::fromUtf8(z.mid(cd + 46, nlen));
        // Advance before the member is unpacked, because the stored case below continues the loop
        // early.
        cd += 46 + nlen + xlen + clen;
        if (rd32(z, local) != 0x04034b50)
            return {};
        // The local header has its own name and extra lengths, and its extra field may differ from
        // the directory's, so the data offset is taken from the local ones.
        const qsizetype data = local + 30 + rd16(z, local + 26) + rd16(z, local + 28);
        const QByteArray comp = z.mid(data, csize);
        if (method == 0) {
            out.insert(name, comp);
            continue;
        }
        QByteArray raw(qsizetype(usize), '\0');
        z_stream s{};
        // Negative window bits select raw deflate: zip members carry no zlib header or checksum.
        if (inflateInit2(&s, -MAX_WBITS) != Z_OK)
            return {};
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(comp.constData()));
        s.avail_in = uInt(comp.size());
        s.next_out = reinterpret_cast<Bytef *>(raw.data());
        s.avail_out = uInt(raw.size());
        // The whole input and an output buffer of the recorded size are supplied at once, so one
        // call has to reach the end of the stream. Another result discards the members read so far
        // too.
        const int rc = inflate(&s, Z_FINISH);
        inflateEnd(&s);
        if (rc != Z_STREAM_END)
            return {};
        out.insert(name, raw);
    }
    return out;
}

// Cell reference ("B3") -> text of the first worksheet, shared strings resolved.
inline QMap<QString, QString> ReadCells(const QString &xlsx)
{
    const auto zip = ReadZip(xlsx);
    QStringList shared;
    {
        QXmlStreamReader x(zip.value(QStringLiteral("xl/sharedStrings.xml")));
        QString cur;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                cur.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
                // Rich text splits one string over several t elements, which are joined here.
                cur += x.readElementText();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                // Cells refer to strings by position, so an empty entry is appended as well.
                shared << cur;
                inSi = false;
            }
        }
    }
    QMap<QString, QString> cells;
    QXmlStreamReader x(zip.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref, type;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            type = x.attributes().value(QLatin1String("t")).toString();
        } else if (x.isStartElement() && x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            // For type "s" the value is an index into the shared strings; an index out of range
            // gives an empty text. Other values are kept as stored, and cells without a v element
            // get no entry.
            cells.insert(ref, type == QLatin1String("s") ? shared.value(v.toInt()) : v);
        }
    }
    return cells;
}

} // namespace ziptest
