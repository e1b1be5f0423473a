// The blitter back-end's statistics as a console command of the board's table.
#include "AppServices.h"
#include "imx/C2dInterface.h"
#include "imx/C2dTestSupport.h"
#include "kv/KvCLI.h"
#include "telnet/IMXTelnetCommands.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using c2dtest::StringPrinter;

TEST(C2dInterface, ShowC2dIsAConsoleCommand)
{
    C2dInterface::getInstance();
    IMXTelnetCommands::registerTable(KvCLI::getInstance(), appServices());
    StringPrinter printer;
    EXPECT_EQ(KvCLI::getInstance()->execute("show c2d -s", &printer, 10), 1);
    EXPECT_NE(printer.out.find("     Surfaces allocated: "), std::string::npos);
    EXPECT_EQ(printer.out.find("Width Height"), std::string::npos);
}

} // namespace
