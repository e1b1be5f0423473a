// The reader against expat on a generated page file of about 1 MB, both from
// memory, both doing what a file reader does: look each element name up in a
// tag table and take the text in front of each end tag.
#include "xml/XmlMemorySource.h"
#include "xml/XmlParser.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstring>
#include <string>

namespace {

const XmlTag c_ButtonTable[] = {
    { "button", 1 },
    { "bi", 2 },
    { "na", 3 },
    { "lt", 4 },
    { "tp", 5 },
    { "wt", 6 },
    { "ht", 7 },
    { "sr", 8 },
    { "bs", 9 },
    { "cb", 10 },
    { "cf", 11 },
    { "ct", 12 },
    { "ec", 13 },
    { "fi", 14 },
    { "te", 15 },
    { "tx", 16 },
    { "ty", 17 },
    { "jt", 18 },
    { "ff", 19 },
    { "fs", 20 },
    { "ba", 21 },
    { "page", 22 },
    { "name", 23 },
    { "", 0 },
};

std::string makePageFile(std::size_t target)
{
    std::string out = "<?xml version=\"1.0\" ?>\n<root>\n<page type=\"page\">\n<name>Main</name>\n";
    for (int button = 1; out.size() < target; ++button) {
        std::string n = std::to_string(button);
        out += "<button type=\"general\">\n<bi>" + n + "</bi>\n<na>Button " + n + "</na>\n<lt>"
            + std::to_string(button % 800) + "</lt>\n<tp>" + std::to_string(button % 480)
            + "</tp>\n<wt>120</wt>\n<ht>40</ht>\n";
        for (int state = 1; state <= 2; ++state) {
            out += "<sr number=\"" + std::to_string(state)
                + "\">\n<bs>Double Bevel Raised</bs>\n<cb>#A0A0A0FF</cb>\n<cf>VeryDarkBlue</cf>\n<ct>White</ct>\n"
                  "<ec>Black</ec>\n<fi>21</fi>\n<te>Volume &amp; Mute &lt;"
                + n + "&gt;</te>\n<jt>5</jt>\n</sr>\n";
        }
        out += "</button>\n";
    }
    out += "</page>\n</root>\n";
    return out;
}

const std::string& pageFile()
{
    static const std::string file = makePageFile(1 << 20);
    return file;
}

class WalkingParser : public XmlParser {
public:
    std::size_t textBytes = 0;
    long ids = 0;

protected:
    void parseRoot(XmlToken* token) override
    {
        for (;;) {
            getTag(token);
            if (error())
                return;
            ids += lookupTag(c_ButtonTable, token->name);
            if (token->kind == XmlToken::End) {
                textBytes += std::strlen(token->payload);
                if (std::strcmp(token->name, "root") == 0)
                    return;
            }
        }
    }
};

void BM_XmlParser(benchmark::State& state)
{
    const std::string& file = pageFile();
    WalkingParser parser;
    for (auto _ : state) {
        XmlMemorySource source(file);
        parser.setSource(&source);
        if (parser.parseFile())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(parser.ids);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_XmlParser);

struct ExpatWalk {
    std::string text;
    std::size_t textBytes = 0;
    long ids = 0;
};

void XMLCALL expatStart(void* data, const XML_Char* name, const XML_Char**)
{
    auto* walk = static_cast<ExpatWalk*>(data);
    walk->ids += XmlParser::lookupTag(c_ButtonTable, name);
    walk->text.clear();
}

void XMLCALL expatEnd(void* data, const XML_Char* name)
{
    auto* walk = static_cast<ExpatWalk*>(data);
    walk->ids += XmlParser::lookupTag(c_ButtonTable, name);
    walk->textBytes += walk->text.size();
    walk->text.clear();
}

void XMLCALL expatText(void* data, const XML_Char* text, int length)
{
    static_cast<ExpatWalk*>(data)->text.append(text, static_cast<std::size_t>(length));
}

void BM_Expat(benchmark::State& state)
{
    const std::string& file = pageFile();
    for (auto _ : state) {
        ExpatWalk walk;
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &walk);
        XML_SetElementHandler(parser, expatStart, expatEnd);
        XML_SetCharacterDataHandler(parser, expatText);
        if (XML_Parse(parser, file.data(), static_cast<int>(file.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(walk.ids);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_Expat);

} // namespace

BENCHMARK_MAIN();
