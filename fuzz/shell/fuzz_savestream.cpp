// Reads arbitrary bytes as a key-mapping stream: every read either fails with the stream's own
// exception or returns a text within the limits that writes back to the same bytes.
#include "shell/base/SaveStreams.h"
#include "platform/os/OsError.h"

#include <QtEndian>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TSaveStream in(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (;;) {
        const qint64 start = in.Position();
        QString text;
        try {
            text = in.ReadString();
        } catch (const os::Exception &) {
            break;
        }
        if (text.size() * 2 > TSaveStream::MaxStringBytes || in.Position() > in.Size() || in.Position() < start + 5)
            std::abort();
        TSaveStream out;
        out.WriteString(text);
        out.SetPosition(0);
        if (out.ReadString() != text)
            std::abort();
        const qint32 len = qFromLittleEndian<qint32>(in.Data().constData() + start + 1);
        // Only a well-formed even, non-negative length gives back exactly the bytes read.
        if (len >= 0 && len % 2 == 0 && out.Data() != in.Data().mid(start, 5 + len))
            std::abort();
    }
    return 0;
}
