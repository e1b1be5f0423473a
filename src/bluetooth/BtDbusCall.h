// The calls the Bluetooth proxies make on BlueZ, written once: with a reply
// (waits), without one (sent, no reply awaited), and reading the property
// dictionaries BlueZ answers with. Failures are the binding's DBus::Error.
#pragma once

#include <dbus-c++/dbus.h>

#include <map>
#include <string>

namespace btdbus {

using Properties = std::map<std::string, DBus::Variant>;

template <typename... Args> DBus::CallMessage message(const char* member, const Args&... args)
{
    DBus::CallMessage call;
    call.member(member);
    DBus::MessageIter writer = call.writer();
    ((writer << args), ...);
    (void)writer;
    return call;
}

template <typename... Args> DBus::Message call(DBus::InterfaceProxy& proxy, const char* member, const Args&... args)
{
    DBus::CallMessage request = message(member, args...);
    return proxy.invoke_method(request);
}

template <typename... Args> void send(DBus::InterfaceProxy& proxy, const char* member, const Args&... args)
{
    DBus::CallMessage request = message(member, args...);
    if (!proxy.invoke_method_noreply(request))
        throw DBus::ErrorNoMemory("unable to send the message");
}

template <typename T> T reply(const DBus::Message& answer)
{
    T value;
    DBus::MessageIter reader = answer.reader();
    reader >> value;
    return value;
}

template <typename T> DBus::Variant variant(const T& value)
{
    DBus::Variant result;
    DBus::MessageIter writer = result.writer();
    writer << value;
    return result;
}

// A missing entry is an error like a mistyped one.
template <typename T> T entry(const Properties& properties, const char* name)
{
    auto found = properties.find(name);
    if (found == properties.end())
        throw DBus::ErrorInvalidArgs((std::string("no entry ") + name).c_str());
    return static_cast<T>(found->second);
}

} // namespace btdbus

namespace btdbus {

// A malformed signal is dropped with a line; it must not end the dispatcher.
void dropMalformed(const char* where, const DBus::Error& error);

template <typename Handler> void guarded(const char* where, Handler handler)
{
    try {
        handler();
    } catch (const DBus::Error& error) {
        dropMalformed(where, error);
    }
}

} // namespace btdbus

namespace btdbus {

// Unpacks a PropertyChanged signal (s, v) for handler(name, value).
template <typename Handler>
void onPropertyChanged(const char* where, const DBus::SignalMessage& signal, Handler handler)
{
    guarded(where, [&] {
        std::string name;
        DBus::Variant value;
        DBus::MessageIter reader = signal.reader();
        reader >> name >> value;
        handler(name, value);
    });
}

} // namespace btdbus
