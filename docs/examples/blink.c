// blink: the LED on P1.0 changes every half second, on a board with an
// 11.0592 MHz crystal (the one kelvra-cli --sim assumes). Built with SDCC by
// build.sh into blink.hex, which fits every KX part, the 8 KB KX8-A included.

#include <8051.h>

// Timer 0 counts machine cycles of 12 oscillator periods: 46080 of them take
// 50 ms at 11.0592 MHz, and ten of those make the half second.
#define TICK_START (65536u - 46080u)
#define TICKS_PER_CHANGE 10

static void wait_one_tick(void)
{
    TR0 = 0;
    TH0 = TICK_START >> 8;
    TL0 = TICK_START & 0xFF;
    TF0 = 0;
    TR0 = 1;
    while (!TF0)
        ;
}

void main(void)
{
    TMOD = (TMOD & 0xF0) | 0x01; // timer 0 as a 16-bit counter, started by TR0 alone
    for (;;) {
        P1_0 = !P1_0; // an LED from VCC through a resistor to P1.0 is lit while it is low
        for (unsigned char tick = 0; tick < TICKS_PER_CHANGE; ++tick)
            wait_one_tick();
    }
}
