// The in-process plant of the measurement tests, built into this folder's tests as well.
#include "measure/plant_fixture.cpp"
