// Rainbow card: a normal map lit by the effect light picks a band of the rainbow
// texture, which the normal map's alpha mixes into the card.
uniform vec4 LightVec;
uniform float EffectAlpha;
uniform vec2 EffectDensity;

void main()
{
    vec4 normal = texture(NormalTexture, voutTexCoord * EffectDensity);
    normal.xyz = (normal.xyz - 0.5) * 2.0;
    vec3 w = cross(normal.xyz, LightVec.xyz);
    vec4 rainbow = texture(RainbowTexture, vec2(abs(w.z), 0.0)) * 0.3 * EffectAlpha;
    vec4 colour = texture(AlbedoTexture, voutTexCoord);
    colour.rgb -= normal.w * 0.1;
    colour.rgb += rainbow.rgb * normal.w;
    fragColor = colour * voutColor;
}
