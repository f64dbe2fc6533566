// Two layers with separate alpha planes: where one layer is clear, the other is
// faded alone; elsewhere the two are cross-faded.
void main()
{
    vec2 upperUv = voutTexCoord + ParamUVAdd0;
    vec2 lowerUv = voutTexCoord + ParamUVAdd1;
    float a0 = texture(AlbedoTextureAlpha, upperUv).r;
    float a1 = texture(AlbedoTextureAlpha1, lowerUv).r;
    vec4 colour;
    if (a0 < 0.01) {
        colour.a = a1 * ParamLayerT * ParamColorAll.a;
        if (colour.a <= 0.01) discard;
        colour.rgb = texture(AlbedoTexture1, lowerUv).rgb * ParamColorAll.rgb;
    } else if (a1 < 0.01) {
        colour.a = a0 * (1.0 - ParamLayerT) * ParamColorAll.a;
        if (colour.a <= 0.01) discard;
        colour.rgb = texture(AlbedoTexture, upperUv).rgb * ParamColorAll.rgb;
    } else {
        vec4 upper = vec4(texture(AlbedoTexture, upperUv).rgb, a0);
        vec4 lower = vec4(texture(AlbedoTexture1, lowerUv).rgb, a1);
        colour = mix(upper, lower, ParamLayerT) * ParamColorAll;
        if (colour.a < 0.01) discard;
    }
    fragColor = colour;
}
