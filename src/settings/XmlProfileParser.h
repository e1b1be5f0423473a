// The reader of "profile.leq": profileList inside root, the list's own
// elements handed to the profile manager and each profile record handed over
// whole. No value of this file is ever decrypted.
#pragma once

#include "xml/XmlParser.h"

class ProfileListReceiver;

class XmlProfileParser : public XmlParser {
public:
    // The manager is not owned; without one the file is read and dropped.
    explicit XmlProfileParser(ProfileListReceiver* manager);
    ~XmlProfileParser() override;

protected:
    void parseRoot(XmlToken* token) override;

private:
    void profileList(XmlToken* token);
    void profile(XmlToken* token);

    ProfileListReceiver* m_manager;
};
