/*
 * Gives all callers the same registry, its services empty until registered.
 */
#include "platform_services.h"

PlatformServices& PlatformServices::instance()
{
    // Built on the first call; concurrent first calls still build one.
    static PlatformServices services;
    return services;
}
