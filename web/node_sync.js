// The node build's fsync: the runtime's own answers success without syncing (its file system
// lives in memory in a browser), so a save committed under node would sit in the machine's cache
// without reaching the disk. Here the file's own descriptor on the machine is synced.
mergeInto(LibraryManager.library, {
  fd_sync__deps: ['$SYSCALLS'],
  fd_sync__sig: 'ii',
  fd_sync: function (fd) {
    var stream;
    try {
      stream = SYSCALLS.getStreamFromFD(fd);
    } catch (e) {
      return 8;  // EBADF
    }
    if (stream.nfd === undefined) return 0;
    try {
      require('fs').fsyncSync(stream.nfd);
      return 0;
    } catch (e) {
      return e.code === 'EINVAL' ? 28 : 29;  // EINVAL (a descriptor that cannot sync), EIO
    }
  },
});
