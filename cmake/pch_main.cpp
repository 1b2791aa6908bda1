// The program that the test programs' precompiled header is built with.
int main() { return 0; }
