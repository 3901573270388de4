-- The loop of bench/script_loop.cpp in Lua 5.4, the reference for the
-- script engine's speed: the same four assignments per round, integer and
-- decimal arithmetic and an array of 8 integers, 100,000 rounds per pass.
-- Prints the rounds per second over about one second of passes.
local ROUNDS = 100000

local i, acc, dec = 0, 0, 0.0
local arr = {0, 0, 0, 0, 0, 0, 0, 0}

local function pass()
  for round = 1, ROUNDS do
    acc = acc + round * 3
    arr[round % 8 + 1] = acc - i
    dec = dec + 0.5 * round
    i = acc % 1000
  end
end

pass()
local passes = 0
local start = os.clock()
local elapsed = 0
repeat
  pass()
  passes = passes + 1
  elapsed = os.clock() - start
until elapsed >= 1.0
assert(acc ~= 0)
print(string.format("lua_rounds_per_second %.0f", passes * ROUNDS / elapsed))
