// What the smart-card manager tells the page that owns it (the smart-card
// setup page): whether a reader and a card are present, with their texts.
#pragma once

class SmartCardStatusInterface {
public:
    virtual ~SmartCardStatusInterface() = default;
    virtual void setReaderStatus(bool present, const char* name) = 0;
    virtual void setCardStatus(bool present, const char* data) = 0;
};
