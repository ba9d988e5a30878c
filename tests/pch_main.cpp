// Only carries the tests' precompiled header.
int main() { return 0; }
