// Decodes a JPEG file with the djpeg program (an independent decoder) into
// RGB bytes, for tests of what the encoder wrote.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct DecodedJpeg {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // width x height x 3
    bool ok() const { return width > 0 && height > 0; }
    // Red, green and blue of one pixel.
    const unsigned char* at(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

inline DecodedJpeg decodeWithDjpeg(const std::string& path)
{
    DecodedJpeg out;
    const std::string command = "djpeg -pnm '" + path + "' 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    int maxValue = 0;
    if (std::fscanf(pipe, "P6 %d %d %d", &out.width, &out.height, &maxValue) == 3 && maxValue == 255
        && std::fgetc(pipe) != EOF) {
        out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
        if (std::fread(out.rgb.data(), 1, out.rgb.size(), pipe) != out.rgb.size())
            out.width = out.height = 0;
    } else {
        out.width = out.height = 0;
    }
    ::pclose(pipe);
    return out;
}
