// Output side of a console command: the telnet console implements it for its
// connection, tests implement it over a string.
#pragma once

class KvCLIPrinter {
public:
    // printf-style text for the user; the result is that of the underlying write.
    virtual int print(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    // Reads an answer from the user into buffer (at most size bytes); printers
    // without an input side answer -2.
    virtual int read(char* buffer, int size);
    // Kept for printers that need one more operation; no printer overrides it.
    virtual int reserved();

protected:
    // Printers are never deleted through this interface; it has no virtual
    // destructor, so deleting through it is made impossible instead.
    ~KvCLIPrinter() = default;
};
