// The program of a floor check (cmake/floors.cmake): it runs nothing. Its
// link holds every object of one floor's library against the floors below,
// so that a call up a floor is refused as an undefined reference.

int main() { return 0; }
