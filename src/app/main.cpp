// The desktop application's entry: the application with its own services.
#include <memory>

#include "app/application_services.h"
#include "app/quorvix_application.h"

int main(int argc, char **argv) {
    return quorvix::runQuorvixApplication(argc, argv, std::make_shared<quorvix::ApplicationServices>());
}
