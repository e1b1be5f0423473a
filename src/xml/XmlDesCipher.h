#pragma once

#include "xml/XmlPayloadCipher.h"

// The payload cipher of the design tool's files: the application's DES in
// ECB mode, with a key schedule of its own for each payload, so the remote
// desktop client's DES use at the same time never disturbs it.
class XmlDesCipher final : public XmlPayloadCipher {
public:
    void decryptBlocks(const unsigned char (&key)[c_KeySize], unsigned char* data, int size) override;
};
