// Where event handlers register: the application installs itself here when it
// is constructed, so that this layer can register handlers without naming the
// application core above it. Handlers remember the registry they joined and
// leave it again in their destructor; a registry that goes first detaches the
// handlers still in it.
#pragma once

class EventHandler;

class EventHandlerRegistry {
public:
    virtual ~EventHandlerRegistry() = default;

    virtual void addEventHandler(EventHandler* handler) = 0;
    virtual void removeEventHandler(EventHandler* handler) = 0;

    // The installed registry; null while there is none.
    static EventHandlerRegistry* get();
    // Installs a registry (null for none); returns the previous one.
    static EventHandlerRegistry* set(EventHandlerRegistry* registry);

protected:
    // For a registry that ends while handlers are still in it.
    static void detach(EventHandler* handler);
};
