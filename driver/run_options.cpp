// driver/run_options: the record and its reset.
#include "driver/run_options.hpp"

namespace karven {

run_options options;

void reset_run_options() { options = run_options{}; }

}  // namespace karven
