#!/usr/bin/env python3
"""An FTP server for the fetch tests, on pyftpdlib:

  ftp_peer.py DIR LOG

serves DIR read-only on 127.0.0.1 on a free port, prints the port on a line
of its own, and appends every command it reads to LOG, one a line: the
exact bytes before the CRLF that ends it (PASS with its argument, so that the
test sees what was sent). Its greeting spans two lines. It parses as strictly
as inetutils-ftpd: a verb that takes no argument followed by anything, a
trailing blank too, is answered "500 '<line>': syntax error". The users:

  anonymous      any password
  cam / secret   a user with a password
  open           logged in by USER alone (230 straight away)
  elsewhere      any password; PASV names 10.0.0.7 port 5001, an address
                 that is not the server's
Ends when its standard input closes.
"""
import logging
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer

directory, log_path = sys.argv[1], sys.argv[2]
log_lock = threading.Lock()
# RFC 959's verbs without an argument.
NO_ARGUMENT = {"CDUP", "QUIT", "PASV", "ABOR", "PWD", "SYST", "REIN"}


class Handler(FTPHandler):
    # Longer than 75 characters: pyftpdlib sends it as a two-line greeting.
    banner = "zev test server for the dynamic images of the panel, serving its pictures read-only"

    def pre_process_command(self, line, cmd, arg):
        with log_lock, open(log_path, "a") as log:
            log.write(line + "\n")
        if cmd in NO_ARGUMENT and line.upper() != cmd:
            self.respond("500 '%s': syntax error" % line)
            return
        return super().pre_process_command(line, cmd, arg)

    def ftp_USER(self, line):
        if line == "open":
            self.username = "open"
            self.authenticated = True
            self.fs = self.abstracted_fs(directory, self)
            self.respond("230 Login successful.")
            return
        return super().ftp_USER(line)

    def ftp_PASV(self, line):
        if self.username == "elsewhere":
            self.respond("227 Entering passive mode (10,0,0,7,19,137).")
            return
        return super().ftp_PASV(line)


authorizer = DummyAuthorizer()
authorizer.add_anonymous(directory)
authorizer.add_user("cam", "secret", directory)
authorizer.add_user("elsewhere", "any", directory)
authorizer.add_user("open", "never-sent", directory)
config_logging(level=logging.WARNING)
Handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
threading.Thread(target=server.serve_forever, kwargs={"timeout": 0.1}, daemon=True).start()
sys.stdin.read()
server.close_all()
