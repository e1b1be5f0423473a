#pragma once
// A keyboard or keypad popup as its page file lays it out: where the popup
// stands and, for each button, its rectangle on the screen, its channel and
// the texts of its states; what a test needs to touch a key by what it types.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct KeyboardPageFile {
    struct Key {
        std::string type;
        std::string name;
        int left = 0, top = 0, width = 0, height = 0;
        int channel = 0;
        bool touchable = true;
        std::vector<std::string> texts;
    };

    int left = 0, top = 0, width = 0, height = 0;
    std::vector<Key> keys;

    // The first element <tag> after from, as text; empty when there is none
    // before the end.
    static std::string element(
        const std::string& text, const std::string& tag, std::size_t from = 0, std::size_t end = std::string::npos)
    {
        const std::string open = "<" + tag + ">";
        const std::size_t at = text.find(open, from);
        if (at == std::string::npos || at >= end)
            return {};
        const std::size_t begin = at + open.size();
        const std::size_t close = text.find("</" + tag + ">", begin);
        return close == std::string::npos ? std::string() : text.substr(begin, close - begin);
    }

    static std::string unescaped(std::string text)
    {
        const std::pair<const char*, const char*> entities[]
            = { { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&apos;", "'" }, { "&amp;", "&" } };
        for (const auto& [entity, character] : entities)
            for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
                text.replace(at, std::char_traits<char>::length(entity), character);
        return text;
    }

    // False when the file cannot be read.
    bool read(const std::string& path)
    {
        std::ifstream in(path);
        if (!in)
            return false;
        std::stringstream whole;
        whole << in.rdbuf();
        const std::string text = whole.str();
        const std::size_t firstButton = text.find("<button");
        left = std::atoi(element(text, "left", 0, firstButton).c_str());
        top = std::atoi(element(text, "top", 0, firstButton).c_str());
        width = std::atoi(element(text, "width", 0, firstButton).c_str());
        height = std::atoi(element(text, "height", 0, firstButton).c_str());
        for (std::size_t at = firstButton; at != std::string::npos; at = text.find("<button", at + 1)) {
            const std::size_t end = text.find("</button>", at);
            const std::string button = text.substr(at, end - at);
            Key key;
            const std::size_t quote = button.find('"');
            key.type = button.substr(quote + 1, button.find('"', quote + 1) - quote - 1);
            key.name = element(button, "na");
            key.left = left + std::atoi(element(button, "lt").c_str());
            key.top = top + std::atoi(element(button, "tp").c_str());
            key.width = std::atoi(element(button, "wt").c_str());
            key.height = std::atoi(element(button, "ht").c_str());
            key.channel = std::atoi(element(button, "ch").c_str());
            key.touchable = element(button, "hs") != "none";
            for (std::size_t state = button.find("<sr"); state != std::string::npos;
                 state = button.find("<sr", state + 1))
                key.texts.push_back(unescaped(element(button, "te", state, button.find("</sr>", state))));
            keys.push_back(std::move(key));
        }
        return true;
    }

    // The key of channel that shows text in state; null when none does.
    const Key* find(int channel, const std::string& text, std::size_t state = 0) const
    {
        for (const Key& key : keys)
            if (key.channel == channel && key.touchable && state < key.texts.size() && key.texts[state] == text)
                return &key;
        return nullptr;
    }
    const Key* named(const std::string& name) const
    {
        for (const Key& key : keys)
            if (key.name == name)
                return &key;
        return nullptr;
    }
    const Key* withChannel(int channel) const
    {
        for (const Key& key : keys)
            if (key.channel == channel && key.touchable)
                return &key;
        return nullptr;
    }
};
