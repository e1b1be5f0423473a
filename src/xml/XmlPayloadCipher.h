#pragma once

// The cipher behind encrypted element texts: DES in ECB mode, no chaining,
// under the payload key. The reader turns the hexadecimal text into bytes and
// hands whole 8-byte blocks here; the implementation owns whatever key
// schedule it needs, so other users of DES never see it change mid-payload.
class XmlPayloadCipher {
public:
    static constexpr int c_KeySize = 8;
    // The built-in payload key (8 ASCII letters). A setting may replace it
    // through XmlParser::setPayloadKey; files from the design tool are
    // encrypted under whatever key is in force.
    static constexpr char c_DefaultKey[c_KeySize + 1] = "PanelKey";

    virtual ~XmlPayloadCipher() = default;
    // Decrypts size bytes (a multiple of 8) in place.
    virtual void decryptBlocks(const unsigned char (&key)[c_KeySize], unsigned char* data, int size) = 0;
};
