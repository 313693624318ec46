// What identifies one version of a file, for readers that keep what they parsed while the file
// stays the same: a rewrite (a new file renamed over it), an edit in place or a removal changes it.
#pragma once
#include <QByteArray>

#include <sys/stat.h>

namespace os {

struct FileStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    // The file at a path (encoded as QFile::encodeName does); not existing when it cannot be seen.
    static FileStamp of(const QByteArray &path)
    {
        struct stat st;
        return ::stat(path.constData(), &st) == 0 ? from(st) : FileStamp();
    }
    // The file an open descriptor reads: the version its bytes come from.
    static FileStamp ofOpen(int fd)
    {
        struct stat st;
        return ::fstat(fd, &st) == 0 ? from(st) : FileStamp();
    }
    bool operator==(const FileStamp &o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }

private:
    static FileStamp from(const struct stat &st)
    {
        FileStamp f;
        f.exists = true;
        f.device = st.st_dev;
        f.inode = st.st_ino;
        f.size = st.st_size;
        f.modified = st.st_mtim;
        f.changed = st.st_ctim;
        return f;
    }
};

} // namespace os
