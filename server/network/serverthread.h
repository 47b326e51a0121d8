#pragma once
// A WireServer started for programs that run the server beside other work (tests, benchmarks): it
// serves on threads of its own from construction on, and stops when destroyed.

#include "server/network/wireserver.h"

#include <memory>

namespace velun::appserver {

class ServerThread
{
public:
    ServerThread(RequestHandler& handler, ServerOptions options);
    ~ServerThread();
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    bool listening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    WireServer& server() { return *m_server; }

private:
    std::unique_ptr<WireServer> m_server;
    quint16 m_port = 0;
};

} // namespace velun::appserver
