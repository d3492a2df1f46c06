// The desktop application's entry: the application with its own services.
#include <memory>

#include "app/application_services.h"
#include "app/quorvix_application.h"
#include "platform/memory_tuning.h"

int main(int argc, char **argv) {
    // Large maps are reloaded whole on undo: keep freed memory for the next load.
    quorvix::keepFreedMemoryForReuse();
    return quorvix::runQuorvixApplication(argc, argv, std::make_shared<quorvix::ApplicationServices>());
}
