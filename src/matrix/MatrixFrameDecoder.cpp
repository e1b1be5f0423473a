#include "matrix/MatrixFrameDecoder.h"

#include "base/Logger.h"

void MatrixFrameDecoder::feed(const uint8_t* bytes, size_t count, const Sink& sink)
{
    for (size_t i = 0; i < count; ++i)
        take(bytes[i], sink);
}

void MatrixFrameDecoder::take(uint8_t byte, const Sink& sink)
{
    switch (m_state) {
    case State::LeadIn:
        m_have = 0;
        if (m_noteLeadIns)
            Logger::Instance()->Log(
                LogCat::Input, LogLevel::Diag, "MatrixInputHandler::readData reading packet c=%c", byte);
        if (byte == MatrixFrame::c_shortLeadIn) {
            m_state = State::Short;
        } else if (byte == MatrixFrame::c_extendedLeadIn) {
            m_state = State::Length;
        } else {
            Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "%sUnknown lead in byte [0x%02X]", m_prefix, byte);
        }
        return;
    case State::Short:
        // Six payload bytes and the sum.
        m_frame[m_have++] = byte;
        if (m_have == MatrixFrame::c_payloadSize + 1)
            finishShort(sink);
        return;
    case State::Length:
        m_lengthBytes[m_have++] = byte;
        if (m_have < 2)
            return;
        m_length = static_cast<size_t>(m_lengthBytes[0]) << 8 | m_lengthBytes[1];
        m_have = 0;
        if (m_length > MatrixFrame::c_maxPayload) {
            Logger::Instance()->Log(LogCat::Input, LogLevel::Error,
                "MatrixInputHandler::readExtendedPacket: length %zu over %zu, frame skipped", m_length,
                MatrixFrame::c_maxPayload);
            m_skip = m_length + 1;
            m_state = State::Skip;
            return;
        }
        m_state = m_length == 0 ? State::Checksum : State::Payload;
        return;
    case State::Payload:
        m_frame[m_have++] = byte;
        if (m_have == m_length)
            m_state = State::Checksum;
        return;
    case State::Checksum:
        finishExtended(byte, sink);
        return;
    case State::Skip:
        if (--m_skip == 0)
            m_state = State::LeadIn;
        return;
    }
}

void MatrixFrameDecoder::finishShort(const Sink& sink)
{
    m_state = State::LeadIn;
    const uint8_t received = m_frame[MatrixFrame::c_payloadSize];
    const uint8_t computed = MatrixFrame::checksum(m_frame, MatrixFrame::c_payloadSize);
    if (received != computed) {
        Logger* log = Logger::Instance();
        log->Log(LogCat::Input, LogLevel::Warn, "readPacket %02X %02X %02X %02X %02X %02X %02X %02X",
            MatrixFrame::c_shortLeadIn, m_frame[0], m_frame[1], m_frame[2], m_frame[3], m_frame[4], m_frame[5],
            received);
        log->Log(LogCat::Input, LogLevel::Warn,
            "MatrixInputHandler::readPacket: checksum failure rec[0x%02X] cal[0x%02X]", received, computed);
        return;
    }
    m_frame[MatrixFrame::c_payloadSize] = 0;
    sink(Kind::Short, m_frame, MatrixFrame::c_payloadSize);
}

void MatrixFrameDecoder::finishExtended(uint8_t received, const Sink& sink)
{
    m_state = State::LeadIn;
    const uint8_t computed = MatrixFrame::checksum(m_frame, m_length);
    if (received != computed) {
        uint8_t head[8] {};
        for (size_t i = 0; i < 8 && i < m_length; ++i)
            head[i] = m_frame[i];
        Logger* log = Logger::Instance();
        log->Log(LogCat::Input, LogLevel::Warn, "readExtendedPacket %02X %02X %02X %02X %02X %02X %02X %02X", head[0],
            head[1], head[2], head[3], head[4], head[5], head[6], head[7]);
        log->Log(LogCat::Input, LogLevel::Warn,
            "MatrixInputHandler::readExtendedPacket: checksum failure: rec[0x%02X] cal[0x%02X]", received, computed);
        return;
    }
    m_frame[m_length] = 0;
    sink(Kind::Extended, m_frame, m_length);
}
