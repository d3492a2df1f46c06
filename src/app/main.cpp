// The desktop application's entry: the application with its own services.
#include <memory>

#include "app/quorvix_application.h"
#include "app/shell_services.h"

int main(int argc, char **argv) {
    return quorvix::runQuorvixApplication(argc, argv, std::make_shared<quorvix::ShellServices>());
}
