import math
def lab2rgb(L,a,b):
    fy=(L+16)/116; fx=fy+a/500; fz=fy-b/200
    def finv(t): return t**3 if t**3>0.008856 else (t-16/116)/7.787
    X=0.95047*finv(fx); Y=finv(fy); Z=1.08883*finv(fz)
    r= 3.2406*X-1.5372*Y-0.4986*Z; g=-0.9689*X+1.8758*Y+0.0415*Z; bb=0.0557*X-0.2040*Y+1.0570*Z
    def gam(c): return 12.92*c if c<=0.0031308 else 1.055*c**(1/2.4)-0.055
    return [gam(c) for c in (r,g,bb)]
def lch(L,C,h):
    while C>0:
        rgb=lab2rgb(L,C*math.cos(math.radians(h)),C*math.sin(math.radians(h)))
        if all(-0.001<=c<=1.001 for c in rgb): break
        C-=1
    return '#%02X%02X%02X'%tuple(round(max(0,min(1,c))*255) for c in rgb),C
def Lstar(hexc):
    c=[int(hexc[i:i+2],16)/255 for i in (1,3,5)]
    c=[x/12.92 if x<=0.04045 else ((x+0.055)/1.055)**2.4 for x in c]
    Y=0.2126*c[0]+0.7152*c[1]+0.0722*c[2]
    return 116*(Y**(1/3) if Y>0.008856 else 7.787*Y+16/116)-16
for name,L,C,h in [('yellow',89,95,92),('lime',81,90,128),('cyan',74,60,220),('orange',68,90,58),('pink',60,75,350),('red',52,80,32),('blue',44,80,275),('purple',36,80,305)]:
    print(name,L,lch(L,C,h))
