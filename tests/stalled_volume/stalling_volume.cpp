// A volume that stalls, for tests in a mount namespace of their own: a
// FUSE file system whose root holds "ready.mp3" (three bytes, "abc") and
// "stalled.mp3", whose every look-up waits until this process ends, as a
// network volume whose server went away does. Killing the process ends the
// stall: the kernel then fails what waited.
//
// usage: stalling_volume MOUNTPOINT   (as root; stays in the foreground)
#define FUSE_USE_VERSION 31
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* readyName = "/ready.mp3";
constexpr const char* stalledName = "/stalled.mp3";
constexpr const char readyBytes[] = "abc";
constexpr off_t readyLength = sizeof readyBytes - 1;

int getattr(const char* path, struct stat* st, fuse_file_info*)
{
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, readyName) == 0) {
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        st->st_size = readyLength;
        return 0;
    }
    if (std::strcmp(path, stalledName) == 0) {
        // Each request has a thread of its own: this one never answers.
        for (;;)
            pause();
    }
    return -ENOENT;
}

int readdir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags)
{
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, readyName + 1, nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, stalledName + 1, nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

int open(const char* path, fuse_file_info* info)
{
    if (std::strcmp(path, readyName) != 0)
        return -ENOENT;
    if ((info->flags & O_ACCMODE) != O_RDONLY)
        return -EACCES;
    return 0;
}

int read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*)
{
    if (std::strcmp(path, readyName) != 0)
        return -ENOENT;
    if (offset >= readyLength)
        return 0;
    const size_t count = std::min<size_t>(size, size_t(readyLength - offset));
    std::memcpy(buffer, readyBytes + offset, count);
    return int(count);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    fuse_operations operations{};
    operations.getattr = getattr;
    operations.readdir = readdir;
    operations.open = open;
    operations.read = read;
    // Foreground, one thread per request, and no attribute caching: every
    // look-up reaches this process.
    char* arguments[] = {
        argv[0], argv[1], const_cast<char*>("-f"), const_cast<char*>("-o"),
        const_cast<char*>("attr_timeout=0,entry_timeout=0,negative_timeout=0,max_threads=16")};
    return fuse_main(5, arguments, &operations, nullptr);
}
