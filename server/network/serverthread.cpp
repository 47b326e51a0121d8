/*
 * Creates the WireServer and starts it at once, keeping the bound port, or 0 when start() failed.
 */
#include "server/network/serverthread.h"

namespace velun::appserver {

ServerThread::ServerThread(RequestHandler& handler, ServerOptions options)
    : m_server(std::make_unique<WireServer>(handler, std::move(options)))
{
    m_port = m_server->start() ? m_server->serverPort() : 0;
}

ServerThread::~ServerThread() = default;

} // namespace velun::appserver
