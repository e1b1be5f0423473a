/*
 * Holds the installed source in an atomic pointer and substitutes a static do-nothing one whenever
 * that pointer is null.
 */
#include "ui/widgets/BorderStyleSource.h"

#include <atomic>

namespace {

BorderStyleSource c_none;
std::atomic<BorderStyleSource*> g_source { nullptr };

} // namespace

BorderStyleSource* BorderStyleSource::get()
{
    BorderStyleSource* source = g_source.load();
    return source ? source : &c_none;
}

void BorderStyleSource::set(BorderStyleSource* source)
{
    g_source.store(source);
}
