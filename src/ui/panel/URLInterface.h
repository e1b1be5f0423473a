// A dynamic-image resource as the panel and its button states see it: a
// named image on an HTTP server that states subscribe to while they are on
// screen, loaded once for all of them or once per state (its file may hold
// "$" codes), refreshed on a timer, and changed by the master's resource
// commands. The dynamic-image subsystem implements it (URL) and makes the
// resources through DynamicImageInterface; the panel holds them shared, so a
// load that is still running keeps its resource alive.
//
// None of these may be called with a model mutex held: the resource takes
// its own locks and calls back into the states it refreshes.
#pragma once

#include "base/GfString.h"

class State;

class URLInterface {
public:
    // The location fields the resource commands set one by one.
    enum class Field { User, Password, Host, Path, File };

    virtual ~URLInterface() = default;

    virtual GfString getName() const = 0;
    // One element of the project's resource record by its table id; false
    // for an unknown one.
    virtual bool parseXmlToken(int token, const char* text) = 0;

    virtual void subscribe(State* state) = 0;
    virtual void unsubscribe(State* state) = 0;
    // unsubscribe for a state that is about to be deleted: returns once no
    // refresh of it is running on another thread.
    virtual void release(State* state) = 0;
    // The cache name of the image the resource gives state (null: shared).
    virtual GfString getImageName(const State* state) const = 0;

    // A reload; force also without subscribers.
    virtual void update(bool force) = 0;
    virtual void suspendUpdate(bool suspend) = 0;
    // Every load stopped and the refresh timer ended.
    virtual void offUpdate() = 0;
    virtual bool isMotion() const = 0;
    // Loaded once per subscribed state, never shared.
    virtual bool isDynamo() const = 0;

    // The resource commands' setters: each location field marks the
    // resource changed; none of them reloads (the command asks for that).
    virtual void setProtocol(const GfString& text) = 0;
    virtual void setField(Field field, const GfString& value) = 0;
    virtual void setRefreshPeriod(unsigned seconds) = 0;
    virtual void setCompleteMode(const char* mode) = 0;
    virtual void setPreserve(bool preserve) = 0;
    virtual void setMotion(bool motion) = 0;
    virtual void setDynamo(bool dynamo) = 0;
};
