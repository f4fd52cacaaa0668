#!/usr/bin/python3
"""A volume that stops answering: one file, a.mp3, whose every read blocks
until the file named by STALL_RELEASE exists. The file named by STALL_MARK
is created when a read begins, so that a test knows one is in flight.

Usage: stalling_volume.py MOUNTPOINT -f -o direct_io  (Debian's python3-fuse)
"""
import errno
import os
import stat
import time

import fuse

fuse.fuse_python_api = (0, 2)

SIZE = 4096


class StallingVolume(fuse.Fuse):
    def getattr(self, path):
        info = fuse.Stat()
        if path == "/":
            info.st_mode = stat.S_IFDIR | 0o755
            info.st_nlink = 2
        elif path == "/a.mp3":
            info.st_mode = stat.S_IFREG | 0o444
            info.st_nlink = 1
            info.st_size = SIZE
        else:
            return -errno.ENOENT
        return info

    def readdir(self, path, offset):
        for name in (".", "..", "a.mp3"):
            yield fuse.Direntry(name)

    def open(self, path, flags):
        return 0 if path == "/a.mp3" else -errno.ENOENT

    def read(self, path, size, offset):
        open(os.environ["STALL_MARK"], "w").close()
        while not os.path.exists(os.environ["STALL_RELEASE"]):
            time.sleep(0.01)
        return b"s" * max(0, min(size, SIZE - offset))


volume = StallingVolume()
volume.parse()
volume.main()
