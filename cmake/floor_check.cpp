// The program of a floor check (cmake/floors.cmake): it runs nothing. Its
// link holds every object of one floor's library against the floors below,
// so that a call up a floor is refused as an undefined reference.

// What the temporary list of cmake/floors.cmake aliases its symbols to.
extern "C" void vt_floor_check_allowed_call() {}

int main() { return 0; }
