"""A real FTP server for the tests, on 127.0.0.1 at a free port.

usage: ftp_server.py ROOT USER PASSWORD PORTFILE [nomlsd]

Serves ROOT to USER/PASSWORD (read only) and writes the port it listens on
into PORTFILE once it accepts connections. With "nomlsd" the server does
not know the MLSD command, as older servers do not. Two kinds of files misbehave on
purpose: a file whose name starts with "cut_" is sent only half and the
data connection closed, as when a connection drops mid-file; one whose name
starts with "stall_" sends its first half, then nothing for a minute; one
whose name starts with "gone_" is listed but cannot be found to be sent,
as when it was removed after the listing; a folder whose name starts with
"locked_" cannot be listed.
"""
import io
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer


class StallingFile:
    def __init__(self, data, name):
        self._data = data
        self._sent = False
        self.name = name
        self.closed = False

    def read(self, size=-1):
        if not self._sent:
            self._sent = True
            return self._data[: len(self._data) // 2]
        time.sleep(60)
        return b""

    def seek(self, *args):
        pass

    def close(self):
        self.closed = True


class MisbehavingFS(AbstractedFS):
    def listdir(self, path):
        if os.path.basename(path.rstrip("/")).startswith("locked_"):
            raise PermissionError(path)
        return super().listdir(path)

    def getsize(self, path):
        if os.path.basename(path).startswith("gone_"):
            raise FileNotFoundError(path)
        return super().getsize(path)

    def open(self, filename, mode):
        if os.path.basename(filename).startswith("gone_"):
            raise FileNotFoundError(filename)
        f = super().open(filename, mode)
        base = os.path.basename(filename)
        if "r" in mode and (base.startswith("cut_") or base.startswith("stall_")):
            data = f.read()
            f.close()
            if base.startswith("stall_"):
                return StallingFile(data, filename)
            cut = io.BytesIO(data[: len(data) // 2])
            cut.name = filename
            return cut
        return f


def main():
    root, user, password, portfile = sys.argv[1:5]
    no_mlsd = len(sys.argv) > 5 and sys.argv[5] == "nomlsd"
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    class Handler(FTPHandler):
        pass

    if no_mlsd:
        Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k != "MLSD"}
    handler = Handler
    handler.authorizer = authorizer
    handler.abstracted_fs = MisbehavingFS
    handler.use_sendfile = False
    handler.banner = "test server"
    server = ThreadedFTPServer(("127.0.0.1", 0), handler)
    port = server.address[1]
    tmp = portfile + ".tmp"
    with open(tmp, "w") as out:
        out.write(str(port))
    os.rename(tmp, portfile)
    server.serve_forever()


if __name__ == "__main__":
    main()
