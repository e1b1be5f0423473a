#include "phal/NetworkInterface.h"

NetworkInterface::NetworkInterface(const char* name, std::unique_ptr<NetworkFiles> files, int kind)
    : m_ipConfig(std::make_unique<IpConfig>())
    , m_files(std::move(files))
    , m_name(name ? name : "")
    , m_kind(kind)
{
}

NetworkInterface::~NetworkInterface() = default;
