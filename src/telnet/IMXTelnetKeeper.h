// The i.MX panel's telnet keeper: the console's keeper that also switches the
// remote maintenance services inetd runs (telnet and FTP daemons for remote
// debug, the SSH daemon) by rewriting "/etc/inetd.conf" and "/etc/services"
// and telling inetd, named in "/var/run/inetd.pid", to read them again.
// Under a system root the reload is recorded, never sent: the number in the
// sandboxed pid file may name any process of the machine.
#pragma once

#include "telnet/TelnetKeeper.h"

class IMXTelnetKeeper : public TelnetKeeper {
public:
    static constexpr const char* c_inetdConf = "/etc/inetd.conf";
    static constexpr const char* c_services = "/etc/services";
    static constexpr const char* c_inetdPid = "/var/run/inetd.pid";
    static constexpr const char* c_telnetLine
        = "telnet  stream  tcp     nowait  root    /usr/sbin/telnetd telnetd -i -p ";
    static constexpr const char* c_ftpLine = "ftp     stream  tcp     nowait  root    /usr/sbin/vsftpd vsftpd";
    static constexpr const char* c_sshLine
        = "ssh     stream  tcp     nowait  root    /usr/sbin/dropbear    dropbear -i -g";

    using TelnetKeeper::TelnetKeeper;
    ~IMXTelnetKeeper() override;

    // Port 0 turns the telnet and FTP daemons off, any other on with the
    // telnet daemon on that port. 0 when inetd was told, -1 otherwise.
    int remoteDebug(int port) override;
    void enableSshServer(bool enable) override;
    // Every accepted client gets the panel's own session.
    TelnetSession* createSession(int socket, int index, uint32_t peerAddress, TelnetSvrBase* server) override;

    // Sends inetd SIGHUP; 0 or -1.
    static int reloadInetd();
};
