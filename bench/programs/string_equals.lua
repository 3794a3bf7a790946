-- String equality: equal and unequal strings of several lengths, and a
-- string against a number.
local function main(n)
  local count = 0
  for i = 1, n do
    if "abc" == "abc" then count = count + 1 end
    if "a slightly longer string" == "a slightly longer string" then count = count + 1 end
    if "a significantly longer string but still not overwhelmingly long string" == "a significantly longer string but still not overwhelmingly long string" then count = count + 1 end
    if "" == "abc" then count = count + 1 end
    if "abc" == "abcd" then count = count + 1 end
    if "changed one character" == "changed ine character" then count = count + 1 end
    if "123" == 123 then count = count + 1 end
    if "a slightly longer string" == "a slightly longer string!" then count = count + 1 end
    if "a slightly longer string" == "a slightly longer strinh" then count = count + 1 end
    if "a significantly longer string but still not overwhelmingly long string" == "another" then count = count + 1 end
  end
  print("equal: " .. count)
end

main(10000000)
