#include "app/varko_app.h"

int main(int argc, char** argv) {
  CVarkoApp app;
  return app.Run(argc, argv);
}
